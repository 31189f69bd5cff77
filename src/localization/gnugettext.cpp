#include "gnugettext.h"

QString Translate(const char* english) { return QString::fromUtf8(english); }
