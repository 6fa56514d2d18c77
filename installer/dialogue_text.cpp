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

int expand_welcome_text(const String& text, int start, const char* product, const char* os, String& out,
                        int max_length)
{
    static const char PRODUCT[] = "<product>";
    static const char OS[] = "<os>";
    out.clear();
    int at = start;
    while (at < text.length() && out.length() < max_length) {
        int next = text.find_char('<', at);
        if (next < 0)
            next = text.length();
        if (next > at) {
            int room = max_length - out.length();
            int count = next - at < room ? next - at : room;
            out.append(text.c_str() + at, count);
            at += count;
            continue;
        }
        // A placeholder gives its value; any other '<' stands for itself.
        const char* value = "<";
        int taken = 1;
        if (std::strncmp(text.c_str() + at, PRODUCT, sizeof PRODUCT - 1) == 0) {
            value = product;
            taken = sizeof PRODUCT - 1;
        } else if (std::strncmp(text.c_str() + at, OS, sizeof OS - 1) == 0) {
            value = os;
            taken = sizeof OS - 1;
        }
        out.append(value);
        at += taken;
    }
    return at;
}
