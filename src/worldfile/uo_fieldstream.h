#pragma once
// The field stream of the World file text form: comma-separated fields,
// lines ended by CR LF, strings in double quotes, Booleans as "#TRUE#" and
// "#FALSE#", numbers written locale-independently.
//
// The writer builds its text in memory; the reader takes bytes from memory or
// pulls them in pieces from a source (a file), so reading never holds more of
// the file than one piece and one field. Opening, reading and replacing files
// is the caller's business. Strings are bytes too: nothing is decoded, so a
// name comes back exactly as it was read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace flumo {

// A finite real in the file's form: at most 15 significant digits, trailing
// zeros dropped, no point for whole numbers ("1200"), no zero before the
// point below one (".2", "-.75"), and from 1E+15 up or below 1E-05 the
// exponent form "1.5E+20", "-2E-07" (at least two exponent digits). Zero is
// "0", negative zero too. The caller makes sure the value is finite.
std::string uf_formatreal(double ad_value);

// How the text of one field reads as a number.
enum class ge_number {
    number,    // a finite number
    notnumber, // not a number at all; reads as 0, which is not a failure
    nonfinite  // an overflow such as 1E+400, an infinity or a NaN
};
// Blanks around the text are ignored. A number is an optional sign, digits
// with an optional point (digits on at least one side: ".2", "2.", "0.2"),
// and an optional exponent "E" or "e", sign, digits. An underflow reads as 0.
// ad_value is 0 unless the result is number.
ge_number uf_readnumber(std::string_view as_text, double& ad_value);

class uo_fieldwriter {
  public:
    // Fields of one line are joined by single commas; endline ends the line
    // with CR LF.
    void writestring(std::string_view as_value);
    void writereal(double ad_value);
    void writeint(std::int16_t ai_value);
    void writebool(bool ab_value);
    void endline();

    const std::string& uf_text() const { return is_text; }
    // Takes the text out; the writer starts afresh.
    std::string take() {
        ib_linestarted = false;
        return std::move(is_text);
    }

    // False once a field could not be written so that the reader gives it
    // back unchanged: a real that is not finite, or a string holding a
    // double quote that cannot stand bare (see writestring). The text is then
    // not to be stored; uf_error says why.
    bool uf_ok() const { return is_error.empty(); }
    const std::string& uf_error() const { return is_error; }

  private:
    void separate();
    void fail(const std::string& as_why);

    std::string is_text;
    std::string is_error;
    bool ib_linestarted = false;
};

// Fills up to ai_size bytes at aa_buffer with the next bytes of a stream;
// gives how many, 0 once the stream has ended (or failed).
using uo_bytesource = std::function<std::size_t(char* aa_buffer, std::size_t ai_size)>;

class uo_fieldreader {
  public:
    // The longest field kept, bytes. No World file written by the program
    // comes near it; of a longer field only this much is kept, the stream
    // ends there, and uf_overlong tells.
    static constexpr std::size_t gi_maxfield = 65536;

    // Reads from as_bytes, which must outlive the reader, from byte ai_at on.
    explicit uo_fieldreader(std::string_view as_bytes, std::size_t ai_at = 0)
        : is_bytes(as_bytes), ii_at(ai_at) {}
    // Reads what ao_source gives, in pieces of at most 64 KiB.
    explicit uo_fieldreader(uo_bytesource ao_source) : io_source(std::move(ao_source)) {}

    // The next field of the stream; false, with as_field untouched, when the
    // data has ended. A field ends at a comma or a line end (CR LF, LF or a
    // lone CR); the line end is only a separator. Blanks before a field are
    // skipped. A field opening with a double quote runs to the next double
    // quote (line ends included), the quotes are dropped and whatever stands
    // between the closing quote and the next comma or line end is skipped.
    // An unquoted field loses its trailing blanks. An empty line is one empty
    // field. Every call that gives true has consumed at least one byte. Of a
    // field longer than gi_maxfield only its first gi_maxfield bytes are
    // kept, and the data ends after them.
    bool uf_readfield(std::string& as_field);

    // One field as a string: the field's text.
    bool uf_readstring(std::string& as_value);
    // One field as a real. False at the end of the data and when the text is
    // not a finite number (uf_readnumber: nonfinite); the field is consumed
    // either way. Text that is not a number reads as 0.
    bool uf_readreal(double& ad_value);
    // One field as a 16-bit integer: read as a real, rounded to the nearest
    // whole number (halves to even). False at the end of the data, for a
    // non-finite number and outside -32768 to 32767.
    bool uf_readint(std::int16_t& ai_value);
    // One field as a Boolean: "#TRUE#" and "#FALSE#" exactly; any other text
    // is true when it reads as a number other than zero, false otherwise.
    // False only at the end of the data.
    bool uf_readbool(bool& ab_value);

    bool uf_atend() { return uf_peek() < 0; }

    // For a reader of bytes in memory: the next byte's place in them, and
    // a move to another place, where reading goes on as a reader made
    // there would read (the reader keeps nothing else between fields).
    std::size_t uf_offset() const { return ii_at; }
    void seek(std::size_t ai_at) { ii_at = ai_at; }

    // True once a field longer than gi_maxfield has been read.
    bool uf_overlong() const { return ib_overlong; }

  private:
    // The next byte (0 to 255) without taking it, or -1 at the end.
    int uf_peek() {
        if (ii_at < is_bytes.size()) {
            return static_cast<unsigned char>(is_bytes[ii_at]);
        }
        return refill() ? static_cast<unsigned char>(is_bytes[ii_at]) : -1;
    }
    // The field from the next byte (a double quote when ab_quoted) on, up
    // to the byte that ends it, when both lie in the bytes at hand and the
    // field is no longer than gi_maxfield; false, taking nothing, else.
    bool uf_takefield(bool ab_quoted, std::string& as_field);
    // Takes the next piece from the source; false when there is none.
    bool refill();
    void keep(std::string& as_field, char ac_char);

    std::string_view is_bytes; // the bytes at hand: all of them, or the present piece
    std::size_t ii_at = 0;     // next byte in is_bytes
    uo_bytesource io_source;
    std::string is_piece;
    bool ib_overlong = false;
};

} // namespace flumo
