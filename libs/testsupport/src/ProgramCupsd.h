#pragma once

#include "DisposableCupsd.h"

#include <QString>

// One disposable print service for a whole test program, started before its
// first test and stopped after its last. libcups keeps the server per thread,
// and thread-pool threads outlive a test: made once up front, every thread of
// the program that uses CUPS talks to this service and never to the machine's.
//
// Register it at namespace scope of each file that needs it (the program gets
// one, however many files ask):
//     const bool kCupsForProgram = ProgramCupsd::install();
namespace ProgramCupsd {

// Adds the service to the program's test environment; true.
bool install();
// The running service, or null (then `whyNot` says why, for GTEST_SKIP).
DisposableCupsd *running();
QString whyNot();

} // namespace ProgramCupsd
