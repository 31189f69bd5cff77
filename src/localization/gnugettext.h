#pragma once
// The translation layer over GNU libintl.
#include <QString>

// The translation of one English text in the current language, or the text itself.
QString Translate(const char* english);
