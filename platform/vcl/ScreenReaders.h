// What screen readers are told of the controls Qt describes poorly. Qt describes a list without
// any relation, so the caption that names it is not found from the list; and it calls every main
// window a frame, so a dialog built on one is not announced as a dialog.
#pragma once

namespace vcl {

// From now on every list box and form made is described as the user meets it.
void DescribeControlsToScreenReaders();

} // namespace vcl
