/*
 * Picks the words that compare two versions as numbers, and cuts the welcome text into pieces for
 * a caller that passes each returned position back in until the text ends.
 */
#include "installer/dialogue_text.h"

#include <cstdlib>
#include <cstring>

const char* installed_version_words(const String& installed_version, const char* archive_version)
{
    double installed = installed_version.to_double(0);
    double archive = std::atof(archive_version);
    if (installed == 0 || archive == 0)
        return "A previous copy";
    if (installed == archive)
        return "The same version";
    return installed < archive ? "An older version" : "A newer version";
}

int next_welcome_piece(const String& text, int at, const char* product, const char* os, const char*& piece,
                       int& length)
{
    static const char PRODUCT[] = "<product>";
    piece = text.c_str() + at;
    int next = text.find_char('<', at);
    if (next < 0)
        next = text.length();
    // In "Hi <os>!" position 0 gives "Hi " and returns 3; position 3 then gives the value of os
    // and returns 7.
    if (next > at) {
        length = next - at;
        return next;
    }
    // A placeholder gives its value; any other '<' stands for itself.
    int taken = 1;
    if (std::strncmp(piece, PRODUCT, sizeof PRODUCT - 1) == 0) {
        piece = product;
        taken = sizeof PRODUCT - 1;
    } else if (std::strncmp(piece, OS_PLACEHOLDER, sizeof OS_PLACEHOLDER - 1) == 0) {
        piece = os;
        taken = sizeof OS_PLACEHOLDER - 1;
    }
    // For a lone '<' piece still points into text, where strlen would count everything after it
    // too.
    length = taken == 1 ? 1 : static_cast<int>(std::strlen(piece));
    return at + taken;
}
