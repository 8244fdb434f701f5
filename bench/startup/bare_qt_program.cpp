// The baseline of the start-up benchmark: a Qt program that makes its application object
// and prints one line, as the tool does before its first line.

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::puts("hi");
    std::fflush(stdout);
    return 0;
}
