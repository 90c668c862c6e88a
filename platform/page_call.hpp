#pragma once
// One call of a page to a named command, and the channel that answers it exactly once.

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace brennholt::platform {

// A file handed to the calling page with its answer: the page offers it to the user as a
// browser download (the browser's own save dialog) before its promise resolves.
struct PageDownload {
  std::string name;     // the proposed file name
  std::string content;  // the file's bytes
};

// What the page receives: a JSON text that resolves its promise, or an error text that rejects
// it. Downloads travel only with a resolving answer.
struct CallAnswer {
  bool ok = false;
  std::string body;
  std::vector<PageDownload> downloads;
};

// Shared by the transport, which waits, and the command, which answers from any thread.
// The first answer wins; later ones are dropped, so a command can never answer twice.
class ReplyChannel {
 public:
  ReplyChannel();

  void resolve(std::string json_text) const { answer({true, std::move(json_text), {}}); }
  void reject(std::string error_text) const { answer({false, std::move(error_text), {}}); }
  bool answered() const;
  // Hands `file` to the page together with the answer that follows; dropped when the call is
  // already answered or is rejected.
  void attach_download(PageDownload file) const;

  // The transport's side: becomes ready with the one answer.
  std::shared_future<CallAnswer> future() const;
  // Runs `then` once the call is answered (at once when it already is), on the answering thread.
  void when_answered(std::function<void()> then) const;

 private:
  void answer(CallAnswer a) const;
  struct State;
  std::shared_ptr<State> state_;
};

struct PageCall {
  std::string command;
  std::string args;  // the JSON text of the argument object, exactly as the page sent it
  ReplyChannel reply;
};

}  // namespace brennholt::platform
