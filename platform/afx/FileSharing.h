// What stands in for the system's share modes: a file claimed for one opener alone.
#pragma once

namespace winplat
{

// Claims the open file fd for this descriptor alone: a lock that other claimants (and programs
// that lock with flock or fcntl) honour, then a look for any other open descriptor of the same
// file, in this process or another one whose descriptors can be seen. Returns 0 when the file
// is ours, EAGAIN when someone else holds it, or the system's error number.
int ClaimFileExclusively(int fd, bool forWriting) noexcept;

// True when a descriptor other than fd, in any process whose descriptors can be seen, refers
// to the same file as fd.
bool FileOpenElsewhere(int fd) noexcept;

} // namespace winplat
