// What screen readers are told of a list box. Qt describes a list without any relation, so the
// caption that names it is not found from the list; this description is the list's own, with the
// labelled-by relation that every other control has, and its entries as children.
#pragma once

namespace vcl {

// From now on every list box made is described so.
void DescribeListBoxesToScreenReaders();

} // namespace vcl
