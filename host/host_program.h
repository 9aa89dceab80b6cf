#pragma once

namespace qmc::host {

// The whole program: "--version" prints the version; otherwise it starts the app in the host
// window and runs the event loop. Exits 1 without showing a window when the app cannot start.
//
// "--self-test" starts as usual and, once the window has been shown on the app's first frame,
// prints one JSON line describing the window and the process's resident memory, then exits 0.
// Both flags are passed on to the app library like every other argument.
int runHostProgram(int argc, char **argv);

} // namespace qmc::host
