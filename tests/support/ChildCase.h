// A test case run again in a child of the test program: for what stays in a
// process once done (a loaded library) or must be set before it starts (an
// audit module of the dynamic loader).
#pragma once

#include <QProcessEnvironment>

// In the parent: runs the current case (with its data tag) in a child with
// `marker` set to `value` and the `extra` variables in its environment, fails
// the case with the child's output unless the child passed, and answers
// true. In the child (`marker` set): false, the case runs there.
bool RanInChild(const char *marker, const QString &value, const QProcessEnvironment &extra = {}, int timeoutMs = 60000);
