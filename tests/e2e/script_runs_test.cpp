// The built program driven as a script drives it: both standard handles
// redirected, answers as bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

using velq::test::mask_location;
using velq::test::OutputTo;
using velq::test::run_velq;

std::string lines(std::initializer_list<const char*> rows) {
    std::string text;
    for (const char* row : rows) text.append(row).append("\r\n");
    return text;
}

const char* const kTitle = "Program calculates the VELQ equation on p 6-28 of The ZUFA Antenna Book.";

TEST(ScriptRun, WorkedExamples) {
    struct Case {
        const char* input;
        std::string output;
    } cases[] = {
        {"7.15\r\n.064\r\n70\r\n50\r\n",
         lines({kTitle, "", "Frequency (Mhz): 7.15", "Element diameter (decimal inch): .064", "",
                "For reference, typical halfwave length, feet:  65.45454 ",
                "Antenna length, percentage of half wave: 70", "Overall length of shortened dipole, feet:  45.81818 ",
                "", "Placement of two coils along dipole, in percent: 50",
                "Distance in feet from center for each coil:  11.45455 ", "", "Coil inductance, uH:  10.1277 ",
                "Coil reactance, ohms:  455.0437 ", ""})},
        {"3.75\r.08\r50\r25\r",
         lines({kTitle, "", "Frequency (Mhz): 3.75", "Element diameter (decimal inch): .08", "",
                "For reference, typical halfwave length, feet:  124.8 ",
                "Antenna length, percentage of half wave: 50", "Overall length of shortened dipole, feet:  62.4 ", "",
                "Placement of two coils along dipole, in percent: 25",
                "Distance in feet from center for each coil:  7.8 ", "", "Coil inductance, uH:  26.61344 ",
                "Coil reactance, ohms:  627.1457 ", ""})},
        // A negative frequency: every line negative, one blank before the
        // minus sign, then the logarithm of a negative span.
        {"-7.15\r.064\r70\r50\r",
         lines({kTitle, "", "Frequency (Mhz): -7.15", "Element diameter (decimal inch): .064", "",
                "For reference, typical halfwave length, feet: -65.45454 ",
                "Antenna length, percentage of half wave: 70", "Overall length of shortened dipole, feet: -45.81818 ",
                "", "Placement of two coils along dipole, in percent: 50",
                "Distance in feet from center for each coil: -11.45455 ", "",
                "Illegal function call in module VELQ     at address SSSS:OOOO"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto result = run_velq(c.input);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(mask_location(result.output), c.output);
    }
}

TEST(ScriptRun, ErrorsEndTheRunAtTheirStep) {
    struct Case {
        const char* input;
        const char* tail;  // how the output ends
    } cases[] = {
        // Straight after the diameter answer: no empty line of its own.
        {"0\r1\r", "Element diameter (decimal inch): 1\r\n\r\nDivision by zero in module VELQ     at address SSSS:OOOO\r\n"},
        {"\r1\r", "Frequency (Mhz): \r\nElement diameter (decimal inch): 1\r\n\r\nDivision by zero in module VELQ"
                  "     at address SSSS:OOOO\r\n"},
        {"1e-37\r.064\r", "(decimal inch): .064\r\n\r\nOverflow in module VELQ     at address SSSS:OOOO\r\n"},
        {"7.15\r.064\r70\r100\r", "each coil:  22.90909 \r\n\r\nIllegal function call in module VELQ     at address "
                                  "SSSS:OOOO\r\n"},
        {"7.15\r0\r70\r50\r", "each coil:  11.45455 \r\n\r\nDivision by zero in module VELQ     at address SSSS:OOOO\r\n"},
        // Early end of input, in the middle of an answer.
        {"7.15\r.06", "Element diameter (decimal inch): \r\nInput past end of file in module VELQ     at address "
                      "SSSS:OOOO\r\n"},
        // Lines ended by LF alone never finish an answer.
        {"7.15\n.064\n70\n50\n", "Frequency (Mhz): \r\nInput past end of file in module VELQ     at address "
                                 "SSSS:OOOO\r\n"},
        // The break byte: "*Break*" and nothing after it.
        {"7.15\r.0\x03", "Frequency (Mhz): 7.15\r\nElement diameter (decimal inch): *Break*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const auto result = run_velq(c.input);
        EXPECT_EQ(result.exit_status, 0);
        const std::string out = mask_location(result.output);
        const std::string tail = c.tail;
        ASSERT_GE(out.size(), tail.size()) << out;
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail) << out;
    }
}

TEST(ScriptRun, UnusableAnswersAreAskedAgain) {
    const auto result = run_velq("abc\r3.5E+39\r1.5%\r7,15\r7.15\r.064\r70\r50\r");
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output.substr(0, result.output.find("Element")),
              lines({kTitle, "", "Frequency (Mhz): abc", "", "Redo from start", "Frequency (Mhz): 3.5E+39", "",
                     "Overflow", "Redo from start", "Frequency (Mhz): 1.5%", "", "Type mismatch", "Redo from start",
                     "Frequency (Mhz): 7,15", "", "Redo from start", "Frequency (Mhz): 7.15"}));
    EXPECT_NE(result.output.find("Coil reactance, ohms:  455.0437 \r\n\r\n"), std::string::npos);
}

TEST(ScriptRun, No87IsEchoedFirstUnlessBlank) {
    struct Case {
        const char* variable;
        const char* first_line;
    } cases[] = {
        {"NO87=x87 off ", "x87 off \r\n"},
        {"NO87=  no coprocessor", "no coprocessor\r\n"},
        {"NO87=   ", ""},
        {"NO87=", ""},
        {"NO87X=1", ""},  // not the variable: the name must be followed by "="
        {"XNO87=1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        const auto result = run_velq("7.15\r.064\r70\r50\r", {c.variable});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.output.substr(0, result.output.find("Program")), c.first_line);
        EXPECT_NE(result.output.find("Coil reactance, ohms:  455.0437 "), std::string::npos);
    }
}

TEST(ScriptRun, RefusedOutputIsIgnored) {
    for (OutputTo to : {OutputTo::DevFull, OutputTo::ClosedPipe}) {
        const auto result = run_velq("7.15\r.064\r70\r50\r", {}, to);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exit_status, 0);
    }
}

TEST(ScriptRun, RandomBytesEndInADefinedWay) {
    std::mt19937 random(20261223);
    struct Round {
        std::size_t size;
        bool one_entry;  // no break and no CR: the whole input is one endless entry
    } rounds[] = {{10u << 20, false}, {10u << 20, true}, {4096, false}, {4096, true}};
    for (const Round& round : rounds) {
        std::string input(round.size, '\0');
        for (char& c : input) {
            do c = static_cast<char>(random());
            while (round.one_entry && (c == 3 || c == 13));
        }
        const auto result = run_velq(input);
        SCOPED_TRACE(testing::Message() << round.size << " bytes, one entry " << round.one_entry);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(result.output.starts_with(kTitle));
        if (round.one_entry) {
            EXPECT_TRUE(result.output.ends_with("Input past end of file in module VELQ     at address 1A4F:0055\r\n"));
        }
        // Input is never held beyond one entry; the bound leaves room for a
        // sanitizer's own memory.
        EXPECT_LT(result.peak_rss_kb, 48 * 1024);
    }
}

}  // namespace
