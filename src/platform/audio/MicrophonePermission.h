// The operating system's leave to record: Android asks the user for the record-audio permission at run
// time; desktop systems always allow it. The request never blocks the caller.
#pragma once

namespace Microphone {

// Recording is allowed now. On Android, true once a request was granted in this run.
bool permitted();
// Asks for the permission and returns at once; the answer arrives later on a thread of its own and
// permitted() reports it. A request already waiting for the user is not repeated.
void requestPermission();

} // namespace Microphone
