#include "installer/dialogue_text.h"

#include <cstdlib>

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
