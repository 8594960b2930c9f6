// The shell's page API: window.__SHELL__ = { invoke, listen }.
//
// Runs at document start in every frame, before the document's own scripts.
// It takes the private native channel (window.__shellIpc, put there by the
// shell's web-process extension) off the window, so that page scripts never
// see it; a second run in the same document finds the API already there.
(function () {
  'use strict';
  var channel = window.__shellIpc;
  try {
    delete window.__shellIpc;
  } catch (e) {
    // not configurable: leave it
  }
  if (window.__SHELL__) return;

  var parse = JSON.parse;
  var stringify = JSON.stringify;
  var PromiseCtor = Promise;
  var isView = ArrayBuffer.isView;
  var ArrayBufferCtor = ArrayBuffer;
  var Uint8ArrayCtor = Uint8Array;
  var MapCtor = Map;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;

  var handlers = new MapCtor();
  var nextHandler = 1;

  function errorText(e) {
    try {
      return String(e);
    } catch (ignored) {
      return 'the call cannot be sent';
    }
  }

  function rawInvoke(command, args) {
    return new PromiseCtor(function (resolve, reject) {
      if (typeof channel !== 'function') {
        reject('the shell page channel is not available');
        return;
      }
      // Whatever the page's values throw on the way is a rejection with a text.
      var name, body;
      try {
        name = String(command);
        if (args instanceof ArrayBufferCtor) {
          body = new Uint8ArrayCtor(args);
        } else if (isView(args)) {
          body = new Uint8ArrayCtor(args.buffer, args.byteOffset, args.byteLength);
        } else {
          body = stringify(args === undefined ? {} : args);
          if (body === undefined) body = 'null';
        }
      } catch (e) {
        reject(errorText(e));
        return;
      }
      channel('invoke', name, body, function (ok, text) {
        if (!ok) {
          reject(text);
          return;
        }
        var value;
        try {
          value = parse(text);
        } catch (e) {
          reject('the shell sent an answer that is not JSON');
          return;
        }
        resolve(value);
      });
    });
  }

  if (typeof channel === 'function') {
    channel('sink', function (handlerId, text) {
      var handler = handlers.get(handlerId);
      if (!handler) return;
      var event;
      try {
        event = parse(text);
      } catch (e) {
        return;
      }
      handler(event);
    });
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') {
      return PromiseCtor.reject('the event handler must be a function');
    }
    var id = nextHandler++;
    handlers.set(id, handler);
    return rawInvoke('plugin:event|listen', { event: String(event), handler: id }).then(
      function (eventId) {
        return function unlisten() {
          handlers.delete(id);
          return rawInvoke('plugin:event|unlisten', { event: String(event), eventId: eventId });
        };
      },
      function (error) {
        handlers.delete(id);
        throw error;
      }
    );
  }

  defineProperty(window, '__SHELL__', {
    value: freeze({ invoke: rawInvoke, listen: listen }),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
