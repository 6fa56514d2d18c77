/*
 * Both owners nest on reg_key_stack: one opens and closes its key, the other only borrows a key
 * already open.
 */
#include "system/scoped_reg_key.h"

#include "core32/fatal.h"

ScopedRegKey::ScopedRegKey(RegKey root, const char* path) : key_(reg_open(root, path) ? reg_current_key : nullptr) {}

ScopedRegKey::ScopedRegKey(const char* software_name, bool current_user)
    : key_(reg_open_software(software_name, current_user) ? reg_current_key : nullptr)
{
}

ScopedRegKey::~ScopedRegKey()
{
    // A refused open pushed nothing, so there is nothing to pop.
    if (!key_)
        return;
    // Another key opened after this one and still open would be closed instead.
    ASSERT_ARGUMENT(reg_current_key == key_);
    reg_close();
}

ScopedCurrentKey::ScopedCurrentKey(RegKey key) : key_(key)
{
    reg_key_stack.push(reg_current_key);
    reg_current_key = key;
}

ScopedCurrentKey::~ScopedCurrentKey()
{
    ASSERT_ARGUMENT(reg_current_key == key_ && !reg_key_stack.is_empty());
    // Popped without reg_close, which would also close the borrowed key.
    reg_current_key = reg_key_stack.pop();
}
