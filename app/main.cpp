/*
 * Passes the command line to OrvantaMain and returns its result.
 */
#include "app/entry/ProgramEntry.h"

int main(int argc, char* argv[])
{
    return OrvantaMain(argc, argv);
}
