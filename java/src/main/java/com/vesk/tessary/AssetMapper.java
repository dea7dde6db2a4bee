package com.vesk.tessary;

/** Tells which managed asset owns a public key. */
public interface AssetMapper {
  /** The identifier of the asset whose agent holds {@code publicKeyPem}, or null when none does. */
  String findAssetByKey(String publicKeyPem);
}
