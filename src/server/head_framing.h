// Checks a request head, line by line as it arrives, for framing that could
// make the server and a client disagree on where the request ends: the rest
// would then be read as a request of its own.
#pragma once

#include <string>
#include <string_view>

namespace tickwell {

class HeadFraming {
 public:
  // Takes the head's next line, its line end included: the request line
  // first, then each header line (the blank line that ends the head need
  // not be given). Returns false, now and for every later line, once the
  // head is malformed:
  // - a line that does not end in CR LF, or holds a CR elsewhere;
  // - a header line folded onto the one before (starting with a space or a
  //   tab), without a colon, or whose name is not a token (white space
  //   before the colon included);
  // - any Transfer-Encoding header: no request body is ever read here;
  // - a Content-Length that is not plain digits, or differs from an earlier
  //   one;
  // - a Content-Length other than zero on a GET or a HEAD, whose body would
  //   otherwise follow on the connection.
  bool take_line(std::string_view line);

  // Whether the head seen so far is well framed.
  bool sound() const { return sound_; }
  // Whether it announces a body (a Content-Length other than zero).
  bool announces_body() const { return announces_body_; }

 private:
  bool check_line(std::string_view line);

  bool sound_ = true;
  bool request_line_taken_ = false;
  bool reads_only_ = false;  // a GET or a HEAD
  bool has_content_length_ = false;
  std::string content_length_;
  bool announces_body_ = false;
};

}  // namespace tickwell
