/*
 * Hands the command line to VelStartup::run and returns its exit code.
 */
#include "app/velstartup.h"

int main(int argc, char *argv[])
{
    return VelStartup::run(argc, argv);
}
