// Draws numbers from a counter file in an image store place, for tests with
// several processes: countertool FOLDER COUNTER COUNT prints COUNT numbers,
// one a line, after a line "ready" and a line read from standard input (so
// that several processes start drawing at the same moment).
#include "album/archiver.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    TArchiver store;
    store.AddPlace(1, argv[1]);
    const int count = std::stoi(argv[3]);
    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    try {
        for (int i = 0; i < count; ++i)
            std::cout << store.NextNumber(1, argv[2]) << "\n";
    } catch (const std::exception& e) {
        std::cout << "error " << e.what() << std::endl;
        return 1;
    }
    std::cout << "done" << std::endl;
    return 0;
}
