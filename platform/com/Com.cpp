/*
 * Provides COM's basics inside the process: class creation through registered factories, and
 * HRESULTs turned into messages and exceptions. A class can be created once its factory is
 * registered, by a thread that has called CoInitialize. A failed code given to OleCheck becomes an
 * EOleSysError, whose message comes from the description table or, failing that, from the code
 * itself. One mutex guards both the factory and the description map.
 */
#include "platform/com/Com.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace com {

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

std::string GuidToString(const GUID& g)
{
    // The text takes 38 characters and a terminating null.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

namespace {

thread_local int apartmentDepth = 0;

struct GuidLess {
    bool operator()(const GUID& a, const GUID& b) const
    {
        // Byte order is not the GUIDs' numeric order, but the map needs only a consistent one.
        return std::memcmp(&a, &b, sizeof(GUID)) < 0;
    }
};

std::mutex registryMutex;

// Built on first use, so registration during static initialisation finds a ready map. Callers hold
// registryMutex, as they do for Descriptions().
std::map<CLSID, ClassFactory, GuidLess>& Classes()
{
    static std::map<CLSID, ClassFactory, GuidLess> classes;
    return classes;
}

std::map<HRESULT, std::string>& Descriptions()
{
    static std::map<HRESULT, std::string> descriptions = {
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_FAIL, "Unspecified error"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {CO_E_NOTINITIALIZED, "CoInitialize has not been called."},
    };
    return descriptions;
}

} // namespace

HRESULT CoInitialize(void*)
{
    // Counted per thread; a nested call gives S_FALSE, which is still a success and needs its own
    // CoUninitialize.
    return apartmentDepth++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (apartmentDepth > 0)
        --apartmentDepth;
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, DWORD, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (apartmentDepth == 0)
        return CO_E_NOTINITIALIZED;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    ClassFactory factory;
    {
        std::lock_guard lock(registryMutex);
        auto it = Classes().find(clsid);
        if (it == Classes().end())
            return REGDB_E_CLASSNOTREG;
        // Copied under the lock but called after it is released: a factory may then register or
        // create classes itself without deadlocking on the non-recursive mutex.
        factory = it->second;
    }
    return factory(iid, object);
}

void RegisterClassFactory(const CLSID& clsid, ClassFactory factory)
{
    std::lock_guard lock(registryMutex);
    // A second registration for the same class replaces the first.
    Classes()[clsid] = std::move(factory);
}

void UnregisterClassFactory(const CLSID& clsid)
{
    std::lock_guard lock(registryMutex);
    Classes().erase(clsid);
}

std::string SysErrorDescription(HRESULT code)
{
    std::lock_guard lock(registryMutex);
    auto it = Descriptions().find(code);
    return it == Descriptions().end() ? std::string() : it->second;
}

void RegisterErrorDescription(HRESULT code, std::string description)
{
    std::lock_guard lock(registryMutex);
    Descriptions()[code] = std::move(description);
}

std::string OleErrorMessage(HRESULT code)
{
    std::string text = SysErrorDescription(code);
    // Drops the final full stop and blanks: "The parameter is incorrect." loses its dot.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n' || text.back() == '.'))
        text.pop_back();
    if (!text.empty())
        return text;
    // Reached when the code has no description, or one of only dots and blanks: 0x80070005 gives
    // "OLE error 80070005".
    char buf[32];
    std::snprintf(buf, sizeof buf, "OLE error %.8X", static_cast<uint32_t>(code));
    return buf;
}

EOleSysError::EOleSysError(HRESULT code) : Exception(OleErrorMessage(code)), code_(code) {}

HRESULT OleCheck(HRESULT code)
{
    if (Failed(code))
        throw EOleSysError(code);
    // Success codes pass through, so a caller can still tell S_FALSE from S_OK.
    return code;
}

} // namespace com
