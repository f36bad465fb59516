// Status codes of the plug-in's operations: 0 and other non-negative values
// for success, negative values for failures, the same numbers a COM caller
// knows.
#pragma once

#include <cstdint>

namespace navlet {

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
// A file or folder that does not exist (ERROR_FILE_NOT_FOUND as a status).
inline constexpr HRESULT E_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
// Access denied (ERROR_ACCESS_DENIED as a status).
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
// Data objects (drag and drop, clipboard).
inline constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
inline constexpr HRESULT DV_E_DVASPECT = static_cast<HRESULT>(0x8004006Bu);
inline constexpr HRESULT DATA_S_SAMEFORMATETC = 0x00040130;
inline constexpr HRESULT OLE_S_USEREG = 0x00040000;
inline constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The 16-bit code of a status (CompareIDs answers its order there).
constexpr uint16_t HRESULT_CODE(HRESULT hr) { return static_cast<uint16_t>(hr & 0xFFFF); }
// A success status carrying a 16-bit code.
constexpr HRESULT MAKE_SUCCESS_CODE(uint16_t code) { return static_cast<HRESULT>(code); }

} // namespace navlet
