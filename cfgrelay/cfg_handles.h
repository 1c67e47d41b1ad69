#pragma once
// The relay's one handle with a rule of its own; the rest are base/handle.h.
#include <windows.h>
#include "base/handle.h"

// The current user's hive with full access; HKEY_CURRENT_USER when it cannot
// be opened (the predefined handle is not closed).
class CCfgUserRoot {
public:
    CCfgUserRoot()
    {
        HKEY h = nullptr;
        if (RegOpenCurrentUser(KEY_ALL_ACCESS, &h) == ERROR_SUCCESS) m_key.Reset(h);
    }
    HKEY Get() const { return m_key ? m_key.Get() : HKEY_CURRENT_USER; }
private:
    base::CRegKey m_key;
};
