// The component object model as the program uses it: result codes, GUIDs, IUnknown with its
// reference count, counted references, apartment initialisation, and object creation through a
// class registry that maps a class identifier to a factory.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace com {

using HRESULT = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);

constexpr DWORD CLSCTX_INPROC_SERVER = 1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 4;

inline bool Failed(HRESULT hr) { return hr < 0; }
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    friend bool operator==(const GUID&, const GUID&) = default;
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::string GuidToString(const GUID& guid);

extern const IID IID_IUnknown;

class IUnknown {
public:
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

// The reference count of an object that implements one or more interfaces: made with one
// reference, deleted when the last is released.
template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    ComObject() = default;
    virtual ~ComObject() = default;

private:
    std::atomic<ULONG> refs_{1};
};

// A counted reference: storing a new reference releases the object held before; emptying it
// releases too.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr& other) : p_(other.p_) { if (p_) p_->AddRef(); }
    ~ComPtr() { Clear(); }
    ComPtr& operator=(const ComPtr& other)
    {
        if (other.p_)
            other.p_->AddRef();
        Clear();
        p_ = other.p_;
        return *this;
    }
    ComPtr& operator=(std::nullptr_t) { Clear(); return *this; }

    // Releases what is held and gives the slot for an out-parameter to fill.
    T** Put() { Clear(); return &p_; }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    void Clear()
    {
        if (T* old = p_) {
            p_ = nullptr;
            old->Release();
        }
    }
    T* p_ = nullptr;
};

// Apartment initialisation of the calling thread: S_OK the first time, S_FALSE when nested.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid,
                         void** object);

// Makes a new object of one class and asks it for an interface.
using ClassFactory = std::function<HRESULT(const IID& iid, void** object)>;

// The registry behind CoCreateInstance. Registering a class again replaces its factory, which
// is how tests put a double in place of a real class.
void RegisterClassFactory(const CLSID& clsid, ClassFactory factory);
void UnregisterClassFactory(const CLSID& clsid);

// The system's description of a result code, or empty when it has none. Platform parts add the
// descriptions of their own codes.
std::string SysErrorDescription(HRESULT code);
void RegisterErrorDescription(HRESULT code, std::string description);

// An error raised by the result test; carries the failing code.
class EOleSysError : public rtl::Exception {
public:
    explicit EOleSysError(HRESULT code);
    HRESULT ErrorCode() const { return code_; }

private:
    HRESULT code_;
};

// The message for a failing code: its description without trailing blanks, line breaks and
// full stops, or "OLE error %.8X".
std::string OleErrorMessage(HRESULT code);

// The result test: a code with its top bit set raises EOleSysError; every other code passes.
HRESULT OleCheck(HRESULT code);

} // namespace com
