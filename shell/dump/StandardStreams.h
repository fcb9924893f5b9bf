// Writing to the standard streams as the front ends must: a message to a
// terminal never carries a file's or a device's control bytes raw, and output
// that cannot be written is reported instead of lost.
#pragma once

#include <string>

#include "shell/dump/DumpFormat.h"

// The line and a line end on standard error; when that is a terminal, the
// line is made safe as the dump's text is (controls as \xHH, bytes from 0x80
// up as `bytes` says).
void printErrorLine(const std::string& line, TerminalBytes bytes);

// How a message's bytes reach this terminal: texts that are UTF-8 (the
// machine loader's, the command line's) in a UTF-8 locale, else as they are.
TerminalBytes utf8MessageBytes();

// All of bytes to standard output, flushed. False, after one message on
// standard error, when any of it could not be written.
bool writeStandardOutput(const char* program, const std::string& bytes);

// A write past the file size limit (ulimit -f) then fails with EFBIG and
// takes its error path (a message, the older file kept) instead of ending
// the program with SIGXFSZ; SIGPIPE keeps its default, which ends a dump
// into a closed pipe quietly.
void ignoreFileSizeLimitSignal();

// From now on, running out of memory anywhere ends the program with
// "program: out of memory" and exit status 1 instead of an abort; restore
// (may be null) puts the terminal back first.
void exitWhenOutOfMemory(const char* program, void (*restore)());
