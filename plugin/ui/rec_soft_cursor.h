#pragma once
// The script's cursor over the ticked rec-soft products. It lives in the
// started install's session, so the exports need no window class.
#include "plugin/frame/open_windows.h"

struct RecSoftInfo;

// Moves the session's cursor past an unticked first slot and answers whether
// it points at a product to install; the window's status line names it.
bool CheckCurrRecSoft(CInstallSession& session);
// The product under the latest install's cursor.
bool GetCurrentRecSoft(RecSoftInfo& info);
