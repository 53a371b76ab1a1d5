// Questions to the session bus itself, for fixtures that start and stop players on it.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace testsupport {

// The bus daemon's answer to one of its own methods (ListNames, NameHasOwner, ...); an invalid
// value when it gave none within two seconds.
QVariant AskBus(const QString& method, const QVariantList& arguments = {});

// Waits until nobody owns `name` any more; false when it is still owned after `ms`.
bool WaitUntilNameLeaves(const QString& name, int ms = 3000);

} // namespace testsupport
