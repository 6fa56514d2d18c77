// Owners for COM: the library's initialisation in the calling thread and
// interface pointers. Neither can be copied.
#pragma once

#include "system/system_library.h"

#include <windows.h>
#include <objbase.h>

// CoInitialize for as long as the owner lives. CoUninitialize follows only an
// initialisation that succeeded (S_FALSE, "already initialised", included),
// so that every successful call is paired with exactly one release.
// The library is looked up here, when a shortcut is first made; one that cannot
// be found fails as an initialisation would.
class ScopedCom {
public:
    ScopedCom()
    {
        auto* initialize = system_function<decltype(CoInitialize)>("ole32.dll", "CoInitialize");
        result_ = initialize ? initialize(nullptr) : CO_E_DLLNOTFOUND;
    }
    ~ScopedCom()
    {
        if (!SUCCEEDED(result_))
            return;
        if (auto* uninitialize = system_function<decltype(CoUninitialize)>("ole32.dll", "CoUninitialize"))
            uninitialize();
    }

    // CoCreateInstance of the library this owner initialised.
    HRESULT create(REFCLSID type, REFIID interface_id, void** out) const
    {
        auto* create_instance = system_function<decltype(CoCreateInstance)>("ole32.dll", "CoCreateInstance");
        if (!create_instance)
            return CO_E_DLLNOTFOUND;
        return create_instance(type, nullptr, CLSCTX_INPROC_SERVER, interface_id, out);
    }
    ScopedCom(const ScopedCom&) = delete;
    ScopedCom& operator=(const ScopedCom&) = delete;

    // false when COM cannot be used in this thread (such as RPC_E_CHANGED_MODE).
    bool ok() const { return SUCCEEDED(result_); }
    HRESULT result() const { return result_; }

private:
    HRESULT result_ = E_FAIL;
};

// Holds one reference to an interface and releases it at the end.
template <typename T>
class ScopedComPtr {
public:
    ScopedComPtr() = default;
    ~ScopedComPtr() { reset(); }
    ScopedComPtr(const ScopedComPtr&) = delete;
    ScopedComPtr& operator=(const ScopedComPtr&) = delete;

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

    // Releases the reference held, if any.
    void reset()
    {
        if (pointer_) {
            T* pointer = pointer_;
            pointer_ = nullptr;
            pointer->Release();
        }
    }

    // For a call that hands out a new reference (CoCreateInstance,
    // QueryInterface): releases what is held and gives the slot to fill.
    void** out()
    {
        reset();
        return reinterpret_cast<void**>(&pointer_);
    }

private:
    T* pointer_ = nullptr;
};
