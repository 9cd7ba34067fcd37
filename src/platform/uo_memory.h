#pragma once
// How the process's heap gives memory back to the system.

namespace flumo {

// Every block of a megabyte or more is mapped for itself and unmapped when
// freed. Without this the C library raises that bound after the first such
// block is freed, and later ones come from the heaps of the threads that
// made them, where a freed block may stay held: reading a large World
// parses its parts on threads of their own and frees them on another, and
// the process kept about a tenth more than the World at its peak. Called
// once, before any thread starts.
void uf_givebackbigblocks();

} // namespace flumo
