#pragma once
// The soft limit of open files is often 1024 for select()'s sake, which this
// program does not use; the hard limit is what the system grants. Hundreds
// of sites at once need a connection each.
namespace pm {

// Raises the soft limit of open files to the hard one (nothing on failure).
void RaiseOpenFileLimit();

}  // namespace pm
