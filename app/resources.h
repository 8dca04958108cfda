// SPDX-License-Identifier: MIT
// What the process must have, and hold back, to start: its standard
// descriptors, free descriptors, stack and memory, and the threads' heap
// and stacks. Each shortage ends the start with its one line.
#pragma once

namespace startup {

// Opens standard input, output and error on /dev/null where they are
// closed, before anything else opens a file.
void openStandardDescriptors();
// Stops where too few file descriptors, too little stack or too little
// memory are left to start with, and holds back the memory Qt's start
// needs until releaseStartMemory(); an uncaught exception of memory
// running out ends with its line too.
void requireStartLimits();
void releaseStartMemory();
// Gives Qt's threads the one heap and a stack of their own size rather than
// one sized by the stack limit.
void sizeThreads();

} // namespace startup
