#pragma once
// COM: an owner of one interface reference, an owner of a BSTR, the
// apartment of the calling thread, and text between the system code page
// and COM's wide strings. What the browser's object model and the task
// scheduler need.

#include <windows.h>

#include <ole2.h>
#include <oleauto.h>

#include <string>
#include <utility>

namespace tw {

// Holds one reference; copying is not allowed, moving is.
template <typename I>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller already holds.
    explicit ComRef(I* p) : p_(p) {}
    ~ComRef() { reset(); }
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    ComRef& operator=(ComRef&& other) noexcept {
        if (this != &other) {
            reset();
            p_ = std::exchange(other.p_, nullptr);
        }
        return *this;
    }

    I* get() const { return p_; }
    I* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // For functions that hand out a new reference.
    I** put() {
        reset();
        return &p_;
    }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    // A second reference to the same object.
    ComRef Copy() const {
        if (p_) p_->AddRef();
        return ComRef(p_);
    }

private:
    I* p_ = nullptr;
};

// The interface J of whatever p is; empty when p has none.
template <typename J, typename I>
ComRef<J> QueryAs(I* p) {
    ComRef<J> result;
    if (p) p->QueryInterface(__uuidof(J), reinterpret_cast<void**>(result.put()));
    return result;
}

// The COM identity of an object: comparable across interfaces.
template <typename I>
ComRef<IUnknown> Identity(I* p) {
    return QueryAs<IUnknown>(p);
}

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const std::string& text);  // from the system code page
    ~Bstr() { SysFreeString(b_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return b_; }

private:
    BSTR b_ = nullptr;
};

// A wide text in the system code page.
std::string Narrow(const wchar_t* text, int length = -1);
// A BSTR's text in the system code page: its length, not a zero, ends it.
inline std::string NarrowBstr(BSTR text) {
    return Narrow(text, static_cast<int>(SysStringLen(text)));
}
std::wstring Widen(const std::string& text);

// The thread's apartment (single-threaded), entered for the owner's life.
class ComApartment {
public:
    ComApartment() : entered_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComApartment() {
        if (entered_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool entered_;
};

}  // namespace tw
