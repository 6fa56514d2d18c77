#include "installer/shortcut_request.h"

namespace {

// The list is never destroyed: the requests live until the process ends, and
// freeing them on the way out would only cost code. Zero as it starts, it
// needs no start-up code either.
union KeptRequests {
    List<ShortcutRequest> list;
    constexpr KeptRequests() : list() {}
    ~KeptRequests() {}
};

KeptRequests kept_requests;

} // namespace

List<ShortcutRequest>& shortcut_list = kept_requests.list;
