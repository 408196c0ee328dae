// The message store and the reports that end a run.
#include <gtest/gtest.h>

#include <string>

#include "console/output/console_flags.h"
#include "platform/memory/memory_platform.h"
#include "errors/errors.h"
#include "runtime/runtime.h"

namespace velq {
namespace {

using platform::memory;

TEST(MessageStore, LooksUpNumbersAndNumberedErrors) {
    struct Case {
        ErrorNumber number;
        const char* text;  // nullptr: no record
    } cases[] = {
        {5, "Illegal function call"},
        {6, "Overflow"},
        {0x1006, "Overflow"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {62, "Input past end of file"},
        {0x8000, "Redo from start"},
        {0x8001, "Bytes free\r"},
        {0x800D, "*Break*"},
        {0x9802, "Out of memory"},
        {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
        {0x9AFF, "\r\nrun-time error "},
        {1, nullptr},
        {0x1001, nullptr},
        {0x100C, nullptr},
        {0xFFFF, nullptr},
        {0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.number);
        const auto text = message_text(c.number);
        if (c.text == nullptr) {
            EXPECT_FALSE(text.has_value());
        } else {
            ASSERT_TRUE(text.has_value());
            EXPECT_EQ(*text, c.text);
        }
    }
}

// Runs f, which must end the run, with the given console flags; returns
// what reached redirected standard output.
struct Ended {
    int status = -1;
    std::string output;
};

template <typename F>
Ended end_of(F f, bool stdin_console, bool stdout_console) {
    platform::memory_reset();
    memory.stdin_console = stdin_console;
    memory.stdout_console = stdout_console;
    console_flags = {stdin_console, stdout_console};
    current_error = 0;
    Ended ended;
    try {
        // An error that leaves the work is reported and ends the run, as
        // the program's start-up does with one that leaves the dialogue.
        try {
            f();
        } catch (const RuntimeError& error) {
            end_run_with(error);
        }
        ADD_FAILURE() << "the run did not end";
    } catch (const platform::ProcessExit& exit) {
        ended.status = exit.status;
    }
    ended.output = memory.stdout_bytes;
    return ended;
}

TEST(RuntimeErrorReport, FormOfEachKindOfError) {
    struct Case {
        ErrorNumber number;
        std::uint16_t offset;
        const char* output;
        int status;
    } cases[] = {
        {11, 0x0073, "\r\nDivision by zero in module VELQ     at address 1A4F:0073\r\n", 0},
        {5, 0x01B9, "\r\nIllegal function call in module VELQ     at address 1A4F:01B9\r\n", 0},
        {1, 0xBEEF, "\r\nUnprintable error in module VELQ     at address 1A4F:BEEF\r\n", 0},
        {0x9007, 0x0010, "\r\nOut of stack space in module VELQ     at address 1A4F:0010\r\n", 0},
        // Texts of 94xxh end in " in " themselves.
        {0x9400, 0x0ABC, "\r\nNo line number in module VELQ     at address 1A4F:0ABC\r\n", 0},
        // Start-up errors: the message alone.
        {0x9800, 0x0001, "\r\nRequires DOS 2.10 or later\r\n", 0},
        {0x9801, 0x0001, "\r\nError during run-time initialization\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.number);
        const Ended ended = end_of([&] { raise_runtime_error(c.number, Location{c.offset}); }, false, false);
        EXPECT_EQ(ended.output, c.output);
        EXPECT_EQ(ended.status, c.status);
        EXPECT_EQ(current_error, c.number);
    }
}

TEST(RuntimeErrorReport, RaisingHandsTheErrorToTheCallerAndWritesNothing) {
    platform::memory_reset();
    current_error = 0;
    try {
        raise_runtime_error(error::Overflow, Location{0x01A4});
        ADD_FAILURE() << "raise returned";
    } catch (const RuntimeError& raised) {
        EXPECT_EQ(raised.number, error::Overflow);
        EXPECT_EQ(raised.where.offset, 0x01A4);
    }
    EXPECT_EQ(current_error, 0);
    EXPECT_TRUE(memory.stdout_bytes.empty());
}

TEST(RuntimeErrorReport, SupportLibraryFaultEndsWith255AndNoPrompt) {
    const Ended ended = end_of([] { report_system_fault(2); }, true, true);
    EXPECT_EQ(ended.status, 255);
    EXPECT_EQ(current_error, 0);
    EXPECT_EQ(memory.row_text(2).substr(0, 15), "run-time error ");
    EXPECT_EQ(memory.row_text(2).substr(15, 5), "R6002");
    EXPECT_EQ(memory.row_text(3).substr(0, 27), "- floating point not loaded");
    EXPECT_EQ(memory.row_text(5).find_first_not_of(' '), std::string::npos);
}

TEST(ClosingKeyPrompt, OnlyWhenBothHandlesAreTheConsole) {
    for (bool in : {false, true}) {
        for (bool out : {false, true}) {
            SCOPED_TRACE(testing::Message() << "stdin console " << in << ", stdout console " << out);
            const Ended ended = end_of(
                [] {
                    platform::memory_type("typed ahead");
                    memory.keys.push_back(platform::kKeyPause);
                    platform::memory_type("xy");
                    raise_runtime_error(error::DivisionByZero, Location{0x73});
                },
                in, out);
            EXPECT_EQ(ended.status, 0);
            // The report line, an empty line from the prompt's own CR LF,
            // then the prompt.
            const bool prompted = memory.row_text(4).starts_with("Hit any key to return to system");
            EXPECT_EQ(prompted, in && out);
            if (in && out) {
                // Type-ahead is discarded, then exactly one key is read.
                EXPECT_EQ(memory.discards, 1);
                ASSERT_EQ(memory.keys.size(), 1u);
                EXPECT_EQ(memory.keys.front().code, 'y');
                EXPECT_EQ(memory.row_text(2).substr(0, 16), "Division by zero");
                EXPECT_EQ(memory.row_text(3).find_first_not_of(' '), std::string::npos);
                EXPECT_EQ(memory.cursor_row, 5);
                EXPECT_EQ(memory.cursor_col, 1);
            }
            if (!out) {
                EXPECT_EQ(ended.output.find("Hit any key"), std::string::npos);
            }
        }
    }
}

TEST(BreakReport, WritesBreakWhereTheCursorIsThenPrompts) {
    const Ended redirected = end_of([] { report_break(); }, false, false);
    EXPECT_EQ(redirected.output, "*Break*");
    EXPECT_EQ(current_error, error::Break);
    // The break key leaves the editor as error::Break; it ends the run with
    // the break report, not with an error report.
    const Ended raised = end_of([] { raise_runtime_error(error::Break, Location{0x0055}); }, false, false);
    EXPECT_EQ(raised.output, "*Break*");
    EXPECT_EQ(raised.status, 0);
    EXPECT_EQ(current_error, error::Break);

    const Ended console = end_of(
        [] {
            platform::display_move_cursor(5, 18);
            memory.keys.push_back(platform::kKeyPause);
            platform::memory_type("k");
            report_break();
        },
        true, true);
    EXPECT_EQ(console.status, 0);
    EXPECT_EQ(memory.row_text(5).substr(17, 7), "*Break*");
    EXPECT_TRUE(memory.row_text(6).starts_with("Hit any key to return to system"));
    EXPECT_EQ(memory.row_text(5).substr(0, 17), std::string(17, ' '));
    EXPECT_TRUE(memory.keys.empty());
}

}  // namespace
}  // namespace velq
