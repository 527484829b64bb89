// quarn-player: process entry.
#include "Classes/ProcessEntry.h"

int main(int argc, char** argv)
{
    return QuarnPlayerMain(argc, argv);
}
