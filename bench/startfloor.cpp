// The floor for fbdview's start: a bare QCoreApplication that prints one line and ends.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::puts("started");
    return 0;
}
