/*
 * Entry point that passes argc and argv unchanged to runHostProgram and returns its exit code.
 */
#include "host_program.h"

int main(int argc, char **argv)
{
    return qmc::host::runHostProgram(argc, argv);
}
