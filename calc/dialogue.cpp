// The fixed dialogue: the title, four questions and five results, with the
// coil formula's steps between them as soon as the answers they read are
// known.
#include "calc/dialogue.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "calc/coil_formula.h"
#include "console/input/input_statement.h"
#include "console/output/text_screen.h"

namespace velq {
namespace {

// Where each question sits in the program's code: the offset just after the
// call of the input statement, which the report of an error the statement
// does not handle (the end of redirected input) shows.
namespace at {
constexpr Location frequency_input{0x0055};
constexpr Location diameter_input{0x0067};
constexpr Location length_input{0x00B2};
constexpr Location placement_input{0x0109};
}  // namespace at

void ask(std::string_view prompt, Single& target, Location where) {
    const InputDescriptor descriptor{prompt, NoQuestionMark};
    Single* const targets[] = {&target};
    input_statement(descriptor, targets, where);
}

void print_result(std::string_view label, Single value) {
    print_text(label, Ending::Stay);
    print_number(value, Ending::EndOfLine);
}

void print_empty_line() { print_text("", Ending::EndOfLine); }

// The dialogue's reset step (its fourth): every variable back to zero.  The
// record is the dialogue's own and starts at zero, so nothing changes that
// could be seen.
void reset_variables(DipoleVariables& v) { v = DipoleVariables{}; }

}  // namespace

void run_dipole_dialogue() {
    DipoleVariables v{};
    clear_screen();
    set_key_line(false);
    print_text("Program calculates the VELQ equation on p 6-28 of The ZUFA Antenna Book.", Ending::EndOfLine);
    reset_variables(v);
    print_empty_line();
    ask("Frequency (Mhz): ", v.frequency_mhz, at::frequency_input);
    ask("Element diameter (decimal inch): ", v.diameter_inch, at::diameter_input);
    compute_half_wave(v);
    print_empty_line();
    print_result("For reference, typical halfwave length, feet: ", v.half_wave_feet);
    ask("Antenna length, percentage of half wave: ", v.length_percent, at::length_input);
    compute_overall_length(v);
    print_result("Overall length of shortened dipole, feet: ", v.overall_feet);
    print_empty_line();
    ask("Placement of two coils along dipole, in percent: ", v.placement_percent, at::placement_input);
    compute_coil_distance(v);
    print_result("Distance in feet from center for each coil: ", v.coil_distance_feet);
    compute_coil_inductance(v);
    print_empty_line();
    print_result("Coil inductance, uH: ", v.coil_inductance_uh);
    // The reactance is computed only once its label is out, so an overflow
    // is reported after the label.
    print_text("Coil reactance, ohms: ", Ending::Stay);
    print_number(compute_coil_reactance(v), Ending::EndOfLine);
    print_empty_line();
}

}  // namespace velq
