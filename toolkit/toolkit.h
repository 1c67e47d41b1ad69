#pragma once
// The skinned-window toolkit. What it offers:
//  - WindowImplBase (core/window.h): a native window built from an XML skin
//    read from a zip archive in the resources (or a folder), with overridable
//    slots for class name, initialisation, clicks, skin source, close and
//    destroy, and a message pre-filter; create, icon, centre, show, modal
//    run, close, send, and the message loop (CPaintManager::MessageLoop).
//  - RunOnWindowThread: the one way for another thread to change controls.
//  - Controls (controls/controls.h): Label, Button, Option, Combo, Edit,
//    Progress, RichEdit, Container, VerticalLayout, found by skin name.
//  - Skin values (skin/skin_values.h): the portable value parsers.
//  - Accessibility (core/accessible.h): every window answers screen readers
//    with an IAccessible tree of its controls and raises their events; Tab
//    walks the shown controls in reading order (core/focus_order.h) and a
//    focus ring shows once the keyboard is in use.
// Windows with bktrans are drawn with per-pixel alpha; Edit and RichEdit
// are real native text fields kept over their controls. Skins are 96-DPI
// layouts: windows are per-monitor DPI aware and scale everything, pictures
// come from the nearest "@2x" set (scale/dpi_scale.h, core/dpi_awareness.h).
#include "toolkit/controls/controls.h"
#include "toolkit/core/dpi_awareness.h"
#include "toolkit/core/paint_manager.h"
#include "toolkit/core/window.h"
#include "toolkit/instance.h"
#include "toolkit/skin/skin_values.h"
