// The page's side of the script bridge, run before any script of the page:
// window.tickwell holds one method per page operation. Each sends the
// operation's name and the JSON text of the arguments actually passed
// (trailing undefined ones left out, so the operation's default applies) and
// returns a Promise of the parsed result; a failed operation rejects with an
// Error whose message is the failure's description.
(function () {
  'use strict';
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.tickwell;
  if (!channel) return;
  var post = channel.postMessage.bind(channel);
  var parse = JSON.parse;
  var stringify = JSON.stringify;
  var slice = Array.prototype.slice;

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
      sent = Promise.resolve(post({op: operation, args: text}));
    } catch (error) {
      return Promise.reject(failure(error));
    }
    return sent.then(
      function (reply) {
        return reply === undefined ? undefined : parse(reply);
      },
      function (reason) {
        throw failure(reason);
      });
  }

  var api = {};
  ['load_state', 'save_state', 'create_checklist', 'rename_checklist', 'sync_window_layout']
    .forEach(function (operation) {
      api[operation] = function () {
        return call(operation, arguments);
      };
    });
  Object.defineProperty(window, 'tickwell', {
    value: Object.freeze(api),
    writable: false,
    configurable: false,
    enumerable: true
  });
})();
