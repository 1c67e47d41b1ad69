#pragma once
// What the report tests' setup stand-in writes last: after it the listener
// holds every line the child wrote.
constexpr char REPORT_CHILD_END[] = "report_child: end\n";
