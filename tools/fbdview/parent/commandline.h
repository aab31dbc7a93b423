#pragma once

class QCommandLineParser;

// fbdview's options and its help text.
void setUpParser(QCommandLineParser *parser);
