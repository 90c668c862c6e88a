<?xml version="1.0" encoding="utf-8"?>
<!-- Declares the add-in's hidden host control in CorelDRAW's workspace; CorelDRAW creates it
     at start-up. The configuration is copied unchanged otherwise; an item with the same guid
     from an earlier run is replaced, so applying the file again leaves one copy. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform" xmlns:frmwrk="Corel Framework Data"
                exclude-result-prefixes="frmwrk">
  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <frmwrk:uiconfig>
    <frmwrk:applicationInfo userConfiguration="true"/>
  </frmwrk:uiconfig>

  <xsl:variable name="hostGuid" select="'8fb26f01-34e1-4a70-96db-2f0c73df1531'"/>

  <xsl:template match="node()|@*">
    <xsl:copy>
      <xsl:apply-templates select="node()|@*"/>
    </xsl:copy>
  </xsl:template>

  <xsl:template match="uiConfig/items">
    <xsl:copy>
      <xsl:apply-templates select="@*|node()[not(self::itemData[@guid=$hostGuid])]"/>
      <itemData guid="8fb26f01-34e1-4a70-96db-2f0c73df1531" type="wpfhost"
                hostedType="Addons\Brennholt0153\BrennholtCorelToolbar.dll,BrennholtCorelToolbar014.BrennholtBridgeHost"
                enable="true" width="1"/>
    </xsl:copy>
  </xsl:template>
</xsl:stylesheet>
