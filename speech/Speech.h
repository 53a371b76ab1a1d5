// The text-to-speech engine's identifiers, interfaces and mode record, in the single-byte forms
// the program uses. Only what the program calls is declared.
#pragma once

#include "platform/com/Com.h"

#include <cstddef>
#include <cstdint>

namespace speech {

using com::DWORD;
using com::GUID;
using com::HRESULT;
using com::IID;
using com::IUnknown;
using com::ULONG;

// {CB96B400-C743-11CD-80E5-00AA003E4B50}
inline constexpr GUID CLSID_MMAudioDest = {0xCB96B400, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// {B68AD320-C743-11CD-80E5-00AA003E4B50}
inline constexpr GUID IID_IAudioMultiMediaDevice = {0xB68AD320, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// {D67C0280-C743-11CD-80E5-00AA003E4B50}
inline constexpr GUID CLSID_TTSEnumerator = {0xD67C0280, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
// {05EB6C6D-DBAB-11CD-B3CA-00AA0047BA4F}
inline constexpr GUID IID_ITTSEnum = {0x05EB6C6D, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
// {0FD6E2A1-E77D-11CD-B3CA-00AA0047BA4F}
inline constexpr GUID IID_ITTSAttributes = {0x0FD6E2A1, 0xE77D, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
// {E4963D40-C743-11CD-80E5-00AA003E4B50}
inline constexpr GUID IID_ITTSBufNotifySink = {0xE4963D40, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};

using VOICECHARSET = int32_t;
inline constexpr VOICECHARSET CHARSET_TEXT = 0;

// Both engine objects are created with in-process server, handler and local server allowed.
inline constexpr DWORD CLSCTX_ALL_ENGINE = com::CLSCTX_INPROC_SERVER | com::CLSCTX_INPROC_HANDLER |
                                           com::CLSCTX_LOCAL_SERVER;
using com::E_NOTIMPL;

// The mode description of one voice. The program reads gModeID and szModeName and carries the
// rest unread; the engine fills the rest as it sees fit.
inline constexpr size_t TTSI_NAMELEN = 262;
struct TTSMODEINFOA {
    uint8_t leading[540];
    GUID gModeID;
    char szModeName[TTSI_NAMELEN];
    uint8_t trailing[1424 - 556 - TTSI_NAMELEN];
};
static_assert(sizeof(TTSMODEINFOA) == 1424);
static_assert(offsetof(TTSMODEINFOA, gModeID) == 540);
static_assert(offsetof(TTSMODEINFOA, szModeName) == 556);

// A text handed to the engine: its first byte and its size in bytes.
struct SDATA {
    const void* pData;
    DWORD dwSize;
};

// The sound device the engine speaks through; the program only hands it to Select.
class IAudioMultiMediaDevice : public IUnknown {};

class ITTSCentralA : public IUnknown {
public:
    virtual HRESULT Inject(const char* tag) = 0;
    virtual HRESULT TextData(VOICECHARSET charset, DWORD flags, SDATA text, void* notifySink,
                             IID notifyInterface) = 0;
    virtual HRESULT AudioReset() = 0;
};

class ITTSEnumA : public IUnknown {
public:
    virtual HRESULT Next(ULONG wanted, TTSMODEINFOA* modes, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Select(GUID modeId, ITTSCentralA** central, IUnknown* audio) = 0;
};

class ITTSAttributesA : public IUnknown {
public:
    virtual HRESULT PitchGet(uint16_t* pitch) = 0;
    virtual HRESULT PitchSet(uint16_t pitch) = 0;
    virtual HRESULT SpeedGet(uint32_t* speed) = 0;
    virtual HRESULT SpeedSet(uint32_t speed) = 0;
    virtual HRESULT VolumeGet(uint32_t* volume) = 0;
    virtual HRESULT VolumeSet(uint32_t volume) = 0;
};

} // namespace speech
