// The process's one network I/O thread and its Asio context, shared by the files of platform/net.
#pragma once

#include <boost/asio/io_context.hpp>

namespace net::detail {

// Started on first use; stopped and joined when the program ends.
boost::asio::io_context& ioContext();

} // namespace net::detail
