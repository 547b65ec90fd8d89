'use strict';

// The update manifest of the suite, as the operator's update server serves it
// ("velmora-pos-version.json"): public, no token. The demo has no releases, so
// the manifest names none and neither program offers an update: the terminal
// reads a missing "latest" as "0.0.0", the kitchen display as no update.

const MANIFEST_PATH = '/updates/velmora-pos-version.json';

function routes() {
  return {
    [`GET ${MANIFEST_PATH}`]: {
      handler: () => [200, { downloadUrl: '', releaseNotes: '', mandatory: false }],
    },
  };
}

module.exports = { name: 'updates', routes };
