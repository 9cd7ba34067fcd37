#pragma once
// The slider's state and its position <-> value mapping, apart from any
// widget so that it can be worked through without a display.
//
// The position is the only stored form of the value: it always lies within
// ii_min..ii_max, and the value is derived from it on every read. Lengths and
// pointer coordinates are in the control's own units, twips.
//
// Linear scale (ii_scalemode 0): value = position.
// Quadratic scale (ii_scalemode 1), with r = Max - Min:
//     value    = round(r * ((p - Min) / r)^2 + Min)
//     position = Min + r * sqrt((v - Min) / r)
// so equal marker steps give small value steps near Min and large ones near
// Max. With Min 0 this is v = p^2 / Max (Max 500: position 100 gives 20).

#include <cstdint>

namespace flumo {

class uc_scrollmap {
  public:
    // 1: horizontal (Min at the left, Max at the right); anything else:
    // vertical (Min at the bottom, Max at the top).
    std::int16_t ii_orientation = 1;
    // ii_min < ii_max always: every mapping divides by Max - Min. setmin and
    // setmax keep it; whoever writes the fields directly must too.
    std::int16_t ii_min = 0;
    std::int16_t ii_max = 1000;
    // 0: linear, 1: quadratic.
    std::int16_t ii_scalemode = 0;
    std::int16_t ii_position = 0;

    // Stores ad_x as the position: limited to Min..Max first, then rounded
    // (halves to even). Not a number counts as Min.
    void SetPosition(double ad_x);
    std::int16_t uf_PositionToValue() const;
    // Limits ad_n to Min..Max, rounds it and stores the position that maps to
    // it; reading the value back gives the value of that whole position.
    void setvalue(double ad_n);

    // Accept a new bound only if the range stays non-empty (and the rounded
    // number fits 16 bits); false = refused, nothing changed. The position is
    // left as it is.
    bool setmin(double ad_n);
    bool setmax(double ad_n);
    // Both bounds at once, as a form design stores them: accepted only as a
    // pair with ad_min below ad_max.
    bool setrange(double ad_min, double ad_max);
    // Rounded; anything but 1 is stored as 0 (linear).
    void setscalemode(double ad_n);
    // Rounded and stored as given; only 1 means horizontal. A number that does
    // not fit 16 bits is ignored.
    void setorientation(double ad_n);

    bool uf_horizontal() const { return ii_orientation == 1; }
    // Where the pointer (ad_x, ad_y) lies along the slider, for a control of
    // ad_w x ad_h: 0 at Min's end, 1 at Max's end, beyond either when the
    // pointer is outside the control.
    double uf_fraction(double ad_x, double ad_y, double ad_w, double ad_h) const;
    // The mouse rule: the position goes to the pointer (pinned at either end)
    // and is then normalised through the value.
    void track(double ad_x, double ad_y, double ad_w, double ad_h);
    // The marker line for a control of ad_w x ad_h, rounded: horizontal, the x
    // of a line from top to bottom; vertical, the y of a line from left to
    // right, measured down from the top edge (Max at 0, Min at ad_h).
    double uf_marker(double ad_w, double ad_h) const;

  private:
    double uf_range() const;
};

} // namespace flumo
