// SPDX-License-Identifier: MIT
// Moments of the tone as the page writes and reads them: a time in the
// address (#t=95, #t=1:35), the readout's m:ss.ss, and the address of
// "Link to this moment". Nothing here touches the page.
'use strict';
window.TonegenMoment = (function () {
  // Seconds, or m:ss, or h:mm:ss, each with an optional fraction; the
  // npt: prefix and an end after a comma, as media fragments write them,
  // are allowed and the end is not used.
  var TIME = /^(?:npt:)?(?:(?:(\d+):)?(\d+):([0-5]\d(?:\.\d+)?)|(\d+(?:\.\d+)?))(?:,.*)?$/;

  // The time that a fragment such as "#t=95" names, at most `duration`,
  // or null where it names none: the page then ignores it.
  function parse(fragment, duration) {
    var pairs = String(fragment || '').replace(/^#/, '').split('&');
    for (var i = 0; i < pairs.length; ++i) {
      if (pairs[i].slice(0, 2) !== 't=') continue;
      var value;
      try {
        value = decodeURIComponent(pairs[i].slice(2));
      } catch (error) {
        return null;
      }
      var m = TIME.exec(value);
      if (!m) return null;
      var t = m[4] !== undefined ? Number(m[4])
        : Number(m[1] || 0) * 3600 + Number(m[2]) * 60 + Number(m[3]);
      if (m[1] !== undefined && Number(m[2]) > 59) return null;
      return isFinite(t) ? Math.min(t, duration) : null;
    }
    return null;
  }

  // m:ss.ss, to the nearest hundredth: the whole tone is 6:18.95.
  function format(seconds) {
    var hundredths = Math.round(Math.max(0, seconds) * 100);
    var s = Math.floor(hundredths / 100);
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0') + '.' +
      String(hundredths % 100).padStart(2, '0');
  }

  // The page's address with the moment in place of any fragment it had.
  function link(address, seconds) {
    var hundredths = Math.round(Math.max(0, seconds) * 100);
    var text = String(Math.floor(hundredths / 100));
    if (hundredths % 100) text += '.' + String(hundredths % 100).padStart(2, '0').replace(/0$/, '');
    return String(address).replace(/#.*$/, '') + '#t=' + text;
  }

  return {parse: parse, format: format, link: link};
})();
