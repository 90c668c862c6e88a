// Desktop layer: the header's link buttons to the maker's web site, video channel and messenger
// group (`bhEnsureWebsiteUi`, the group `bhSocialLinks` before the help button), and their
// openers `bhOpenWebsite` and `bhOpenSocial`. The page cannot open a browser itself: the native
// command `open_brennholt_url` opens a link only when it is one of the program's allowed links,
// which these constants equal byte for byte.

const BH_SITE_ROOT_URL = 'https://brennholt.app';
const BH_PRICING_URL = `${BH_SITE_ROOT_URL}/#pricing`;
const BH_VIDEO_CHANNEL_URL = 'https://www.youtube.com/@brennholt';
const BH_MESSENGER_GROUP_URL = 'https://t.me/brennholt';

const BH_WEB_LINK_TEXTS = {
  uk: {
    website: 'Сайт Brennholt',
    video: 'Відеоканал Brennholt',
    messenger: 'Група Brennholt у месенджері',
    websiteFailed: 'Не вдалося відкрити сайт',
    linkFailed: 'Не вдалося відкрити посилання',
  },
  en: {
    website: 'Brennholt website',
    video: 'Brennholt video channel',
    messenger: 'Brennholt messenger group',
    websiteFailed: 'Cannot open website',
    linkFailed: 'Cannot open link',
  },
};
const BH_BRIDGE_UNAVAILABLE = 'Desktop bridge unavailable';

// 24 × 24 outline icons: a globe, a play button, a paper plane.
const BH_WEB_LINK_BUTTONS = [
  { id: 'bhWebsiteBtn', text: 'website', open: () => bhOpenWebsite(), icon: ['M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z', 'M3 12h18', 'M12 3c2.6 2.6 3.8 5.6 3.8 9s-1.2 6.4-3.8 9c-2.6-2.6-3.8-5.6-3.8-9S9.4 5.6 12 3z'] },
  { id: 'bhVideoChannelBtn', text: 'video', open: () => bhOpenSocial(BH_VIDEO_CHANNEL_URL), icon: ['M4 6.5h16v11H4z', 'M10 9.5v5l4.5-2.5z'] },
  { id: 'bhMessengerGroupBtn', text: 'messenger', open: () => bhOpenSocial(BH_MESSENGER_GROUP_URL), icon: ['M21 4 3 11.5l6.5 2.2L19 6.5l-7.5 8.3V20l3.2-3.6 3.8 2.8z'] },
];
const BH_WEB_LINKS_STYLE = `
#bhSocialLinks { display: inline-flex; align-items: center; gap: 6px; }
#bhSocialLinks > button { display: inline-flex; align-items: center; justify-content: center; width: 44px; min-width: 44px;
  height: 40px; padding: 7px; }
#bhSocialLinks .bh-header-icon { width: 24px; height: 24px; pointer-events: none; }
`;

const bhWebLinkText = (key) => BH_WEB_LINK_TEXTS[typeof bhLanguage !== 'undefined' && bhLanguage === 'en' ? 'en' : 'uk'][key];

async function bhOpenAllowedLink(url, failureKey) {
  try {
    const invoke = window.__BRENNHOLT__?.core?.invoke;
    if (typeof invoke !== 'function') throw new Error(BH_BRIDGE_UNAVAILABLE);
    await invoke('open_brennholt_url', { url });
  } catch (error) {
    const reason = String(error?.message ?? error);
    safeStatus({ uk: `${BH_WEB_LINK_TEXTS.uk[failureKey]} · ${reason}`, en: `${BH_WEB_LINK_TEXTS.en[failureKey]} · ${reason}` }, 'bad');
  }
}

// The site root (never the form with a trailing slash), or its pricing page.
function bhOpenWebsite(pricing = false) {
  return bhOpenAllowedLink(pricing === true ? BH_PRICING_URL : BH_SITE_ROOT_URL, 'websiteFailed');
}

function bhOpenSocial(url) {
  return bhOpenAllowedLink(url, 'linkFailed');
}

function bhWebLinkIcon(paths) {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  for (const [name, value] of Object.entries({ class: 'bh-header-icon', viewBox: '0 0 24 24', 'aria-hidden': 'true', fill: 'none', stroke: 'currentColor', 'stroke-width': '1.8', 'stroke-linejoin': 'round' })) {
    svg.setAttribute(name, value);
  }
  for (const d of paths) {
    const path = document.createElementNS(ns, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}

function bhPaintWebLinks() {
  for (const { id, text } of BH_WEB_LINK_BUTTONS) {
    const button = document.getElementById(id);
    if (!button) continue;
    button.title = bhWebLinkText(text);
    button.setAttribute('aria-label', bhWebLinkText(text));
  }
}

// Start step, run twice in the start order: builds the group once, repaints its texts each time.
function bhEnsureWebsiteUi() {
  if (!document.getElementById('bhSocialLinks')) {
    const help = document.getElementById('bhHelpBtn');
    if (!help) return;
    if (!document.getElementById('bhWebLinksStyle')) {
      const style = document.createElement('style');
      style.id = 'bhWebLinksStyle';
      style.textContent = BH_WEB_LINKS_STYLE;
      document.head.append(style);
    }
    const group = document.createElement('div');
    group.id = 'bhSocialLinks';
    group.className = 'bh-header-links';
    for (const { id, open, icon } of BH_WEB_LINK_BUTTONS) {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = id;
      button.className = 'ghost icon-btn';
      button.append(bhWebLinkIcon(icon));
      button.addEventListener('click', open);
      group.append(button);
    }
    help.before(group);
    document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(bhPaintWebLinks, 0));
  }
  bhPaintWebLinks();
}
