// Desktop layer: the build's version constants, read by the title, the settings dialog and the
// build announcement.
var BH_DESKTOP_BUILD = '1.6.47-public';
var BH_PRODUCT_TITLE = 'Brennholt 1.6.47';
var BH_BASELINE_VERSION = '0.3.0.57';
var BH_CORE_VERSION = '0.15.64';
var BH_COREL_CONNECTOR_VERSION = '0.15.25';
