// The page's side of the script bridge, run before any script of the page:
// window.tickwell holds one method per page operation. Each sends the
// operation's name and the JSON text of the arguments actually passed
// (trailing undefined ones left out, so the operation's default applies) and
// returns a Promise of the parsed result; a failed operation rejects with an
// Error whose message is the failure's description. The answers come in the
// order of the calls. A large answer arrives as the path where the page's
// own server holds its JSON text for one fetch, which this script fetches.
//
// A closing window asks window.tickwellCloseCheck() until the page has
// nothing left to send (src/host/close_wait.h). The web view hands the page
// one key event at a time, so the window's own script can reach the page
// before keys typed just ahead of the close: the check counts every key event
// the page has received from the web view (not those a script dispatched),
// and the window goes only when two checks in a row see the same count and
// the saves done. The page tells the state of its saves through
// window.tickwell.report_saves(status), where status() returns
// {status: 'saved' | 'saving' | 'failed', error}.
//
// The program tells the page of a change made elsewhere by calling
// window.tickwellNotice(text) with the JSON text of the message.
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.tickwell;
  if (!channel) return;
  // The window's own key, put here when the window injects this script into
  // its top frame only. It goes with every call, and the window answers no
  // message without it: a frame inside the page reaches the same message
  // handler, but not this key.
  var key = '%BRIDGE_KEY%';
  var post = channel.postMessage.bind(channel);
  var parse = JSON.parse;
  var stringify = JSON.stringify;
  var slice = Array.prototype.slice;
  var fetch = window.fetch.bind(window);
  // The first character of an answer that names where to fetch it instead.
  var ADDRESS_MARK = '%ANSWER_ADDRESS_MARK%';
  var last_delivered = Promise.resolve();
  function nothing() {}

  function failure(reason) {
    if (reason instanceof Error) return reason;
    var message = reason && typeof reason.message === 'string' ? reason.message : String(reason);
    return new Error(message);
  }

  function call(operation, passed) {
    var args = slice.call(passed);
    while (args.length > 0 && args[args.length - 1] === undefined) args.pop();
    var text;
    try {
      text = stringify(args);
    } catch (error) {
      return Promise.reject(failure(error));
    }
    var sent;
    try {
      sent = Promise.resolve(post({op: operation, args: text, key: key}));
    } catch (error) {
      return Promise.reject(failure(error));
    }
    var answer = sent.then(
      function (reply) {
        if (typeof reply === 'string' && reply.charAt(0) === ADDRESS_MARK) return fetch_answer(reply.slice(1));
        return reply === undefined ? undefined : parse(reply);
      },
      function (reason) {
        throw failure(reason);
      });
    // Answers reach the callers in the order of their calls, also when one
    // of them is still being fetched.
    var delivered = last_delivered.then(function () { return answer; });
    last_delivered = delivered.then(nothing, nothing);
    return delivered;
  }

  // A large answer is held by the page's own server, once, at `path`. While
  // it comes, the page's progress handler hears {received, total} in bytes.
  function fetch_answer(path) {
    return fetch(path, {cache: 'no-store', credentials: 'same-origin', redirect: 'error'}).then(
      function (response) {
        if (!response.ok) throw new Error('Tickwell\'s answer could not be fetched (HTTP ' + response.status + ')');
        var total = Number(response.headers.get('Content-Length')) || 0;
        var body = progress_handler && response.body && response.body.getReader ? read_body(response.body.getReader(), total)
          : response.text();
        return body.then(null, function (reason) {
          throw new Error('Tickwell\'s answer broke off on its way to the page (' + failure(reason).message + ')');
        });
      },
      function (reason) {
        throw new Error('Tickwell\'s answer could not be fetched: ' + failure(reason).message);
      }).then(parse);
  }

  var progress_handler = null;
  function tell_progress(received, total) {
    try {
      if (progress_handler) progress_handler({received: received, total: total});
    } catch (error) {
      // The page's handler has no say in the answer.
    }
  }

  // The body's text, read piece by piece so that the page hears how far it is.
  function read_body(reader, total) {
    var decoder = new TextDecoder();
    var parts = [];
    var received = 0;
    tell_progress(0, total);
    function step(result) {
      if (result.done) {
        parts.push(decoder.decode());
        return parts.join('');
      }
      received += result.value.byteLength;
      parts.push(decoder.decode(result.value, {stream: true}));
      tell_progress(received, total);
      return reader.read().then(step);
    }
    return reader.read().then(step);
  }

  var key_events = 0;
  var save_status = null;
  // How long a check waits at most for saves on their way before it answers
  // that they still are: the window asks again.
  var CHECK_WAIT_MS = 200;
  var CHECK_STEP_MS = 20;
  function count_key_event(event) {
    if (event.isTrusted) key_events++;
  }
  // Capturing on the window, added before any script of the page runs: no
  // handler of the page can keep an event from being counted.
  ['keydown', 'keyup'].forEach(function (type) {
    window.addEventListener(type, count_key_event, true);
  });

  // The page's saves as the page tells them; done when it tells nothing.
  function saves_now() {
    var told = null;
    try {
      told = save_status ? save_status() : null;
    } catch (error) {
      return {saves: 'failed', error: failure(error).message};
    }
    var status = told && told.status;
    if (status === 'saving' || status === 'failed') {
      return {saves: status, error: typeof told.error === 'string' ? told.error : ''};
    }
    return {saves: 'done', error: ''};
  }

  // Resolves with {keys, saves, error}: the count of key events seen, and
  // the saves' state once they are done or failed, or after CHECK_WAIT_MS.
  // It answers from a task of its own, after the events already queued in
  // the page.
  function close_check() {
    var started = Date.now();
    return new Promise(function (resolve) {
      function look() {
        var now = saves_now();
        if (now.saves === 'saving' && Date.now() - started < CHECK_WAIT_MS) {
          setTimeout(look, CHECK_STEP_MS);
          return;
        }
        resolve({keys: key_events, saves: now.saves, error: now.error});
      }
      setTimeout(look, 0);
    });
  }

  var api = {};
  // The program's list of page operations (page_operations.h), filled in
  // when the script is made.
  %PAGE_OPERATIONS%
    .forEach(function (operation) {
      api[operation] = function () {
        return call(operation, arguments);
      };
    });
  // Not enumerable: the enumerable methods are exactly the page operations.
  Object.defineProperty(api, 'report_saves', {
    value: function (status) {
      if (typeof status !== 'function') throw new TypeError('report_saves needs a function');
      save_status = status;
    },
    enumerable: false
  });
  // How far a large answer has come: on_progress(handler), where
  // handler({received, total}) hears the bytes received and the answer's size.
  Object.defineProperty(api, 'on_progress', {
    value: function (handler) {
      if (typeof handler !== 'function') throw new TypeError('on_progress needs a function');
      progress_handler = handler;
    },
    enumerable: false
  });
  // What the program tells the page unasked (the checklist's file changed
  // elsewhere) goes to the handler the page names: on_notice(handler), where
  // handler(message) receives the message as a parsed object.
  var notice_handler = null;
  Object.defineProperty(api, 'on_notice', {
    value: function (handler) {
      if (typeof handler !== 'function') throw new TypeError('on_notice needs a function');
      notice_handler = handler;
    },
    enumerable: false
  });
  Object.defineProperty(window, 'tickwellNotice', {
    value: function (text) {
      if (notice_handler) notice_handler(parse(text));
    },
    writable: false,
    configurable: false,
    enumerable: false
  });
  Object.defineProperty(window, 'tickwellCloseCheck', {
    value: close_check,
    writable: false,
    configurable: false,
    enumerable: false
  });
  Object.defineProperty(window, 'tickwell', {
    value: Object.freeze(api),
    writable: false,
    configurable: false,
    enumerable: true
  });
})();
